<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>rk::qt::PreviewWindow</name>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>First</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>第一页</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>末页</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>最后一页</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Show the page larger</source>
        <translation>放大显示页面</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Show the page smaller</source>
        <translation>缩小显示页面</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>适合宽度</translation>
    </message>
    <message>
        <source>Show the page as wide as the window</source>
        <translation>按窗口宽度显示页面</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>Show the page at its actual size</source>
        <translation>按实际大小显示页面</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Print the document</source>
        <translation>打印此单据</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Close the preview</source>
        <translation>关闭预览</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>第 %1 页，共 %2 页</translation>
    </message>
    <message>
        <source>Whole page</source>
        <translation>整页</translation>
    </message>
    <message>
        <source>Show the whole page in the window</source>
        <translation>在窗口中显示整页</translation>
    </message>
    <message>
        <source>The blank form is not shown: cannot read %1</source>
        <translation>未显示空白表单：无法读取 %1</translation>
    </message>
    <message>
        <source>Printing…</source>
        <translation>正在打印…</translation>
    </message>
    <message>
        <source>Sent to %1, job %2</source>
        <translation>已发送到 %1，作业 %2</translation>
    </message>
    <message>
        <source>Nothing was sent to %1</source>
        <translation>未发送到 %1：没有可打印的页</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>打印失败</translation>
    </message>
    <message>
        <source>Zoom %1 %</source>
        <translation>缩放 %1 %</translation>
    </message>
    <message>
        <source>Page %1 of %2+</source>
        <translation>第 %1 页，共 %2+ 页</translation>
    </message>
    <message>
        <source>Laying out the pages…</source>
        <translation>正在排版…</translation>
    </message>
    <message>
        <source>Printing cancelled</source>
        <translation>打印已取消</translation>
    </message>
    <message>
        <source>Printing is possible once every page is laid out</source>
        <translation>全部页面排版完成后才能打印</translation>
    </message>
    <message>
        <source>The document is being printed</source>
        <translation>正在打印此单据</translation>
    </message>
</context>
<context>
    <name>rk::qt::PrintProgress</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Printing page %1</source>
        <translation>正在打印第 %1 页</translation>
    </message>
    <message>
        <source>Waiting for the printer</source>
        <translation>正在等待打印机</translation>
    </message>
    <message>
        <source>Printing page %1 of %2</source>
        <translation>正在打印第 %1 页，共 %2 页</translation>
    </message>
</context>
<context>
    <name>JobMessage</name>
    <message>
        <source>.</source>
        <comment>the full stop ending a sentence</comment>
        <translation>。</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>Unexpected error</source>
        <translation>意外错误</translation>
    </message>
    <message>
        <source>%1; the data file is kept</source>
        <translation>%1；数据文件已保留</translation>
    </message>
    <message>
        <source>Cannot open file </source>
        <translation>无法打开文件 </translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>无法打开文件 %1</translation>
    </message>
    <message>
        <source>Cannot open file %1: %2</source>
        <translation>无法打开文件 %1：%2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>是文件夹</translation>
    </message>
    <message>
        <source>Data file holds a NUL byte in line %1</source>
        <translation>数据文件第 %1 行含有 NUL 字节</translation>
    </message>
    <message>
        <source>Text exceeds memo capacity</source>
        <translation>文本超出数据容量</translation>
    </message>
    <message>
        <source>the document is out, but its data file could not be deleted: %1; do not print it again</source>
        <translation>单据已输出，但无法删除其数据文件：%1；请勿再次打印</translation>
    </message>
    <message>
        <source>settings file %1: cannot be read: %2</source>
        <translation>设置文件 %1：无法读取：%2</translation>
    </message>
    <message>
        <source>larger than 1 MiB</source>
        <translation>大于 1 MiB</translation>
    </message>
    <message>
        <source>settings file %1, line %2: %3</source>
        <translation>设置文件 %1，第 %2 行：%3</translation>
    </message>
    <message>
        <source>settings file %1, line %2, %3: %4</source>
        <translation>设置文件 %1，第 %2 行，%3：%4</translation>
    </message>
    <message>
        <source>not a group, key or comment</source>
        <translation>既不是组、键，也不是注释</translation>
    </message>
    <message>
        <source>holds a NUL byte</source>
        <translation>含有 NUL 字节</translation>
    </message>
    <message>
        <source>unknown group</source>
        <translation>未知的组</translation>
    </message>
    <message>
        <source>the destination name is empty</source>
        <translation>打印目标名称为空</translation>
    </message>
    <message>
        <source>the value is empty</source>
        <translation>值为空</translation>
    </message>
    <message>
        <source>the quoted value has no closing quote</source>
        <translation>引号内的值缺少右引号</translation>
    </message>
    <message>
        <source>text follows the closing quote</source>
        <translation>右引号后还有文字</translation>
    </message>
    <message>
        <source>given twice (lines %1 and %2)</source>
        <translation>重复设置（第 %1 行和第 %2 行）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number</source>
        <translation>“%1”不是数字</translation>
    </message>
    <message>
        <source>%1 is beyond ±20 mm</source>
        <translation>%1 超出 ±20 毫米</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither yes nor no</source>
        <translation>“%1”既不是 yes 也不是 no</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a whole number from %2 to %3</source>
        <translation>“%1”不是 %2 到 %3 之间的整数</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a file mode of read and write bits that keeps the owner&apos;s (0600 to 0666)</source>
        <translation>“%1”不是只含读写位且保留属主读写权限的文件权限（0600 到 0666）</translation>
    </message>
    <message>
        <source>preview needs a display; --pdf FILE writes the document without one</source>
        <translation>预览需要显示器；--pdf FILE 可不用显示器写出单据</translation>
    </message>
    <message>
        <source>Cannot write the PDF file %1: %2</source>
        <translation>无法写入 PDF 文件 %1：%2</translation>
    </message>
    <message>
        <source>PDF file %1 already exists</source>
        <translation>PDF 文件 %1 已存在</translation>
    </message>
    <message>
        <source>PDF file %1 is already the output of %2</source>
        <translation>PDF 文件 %1 已是 %2 的输出</translation>
    </message>
    <message>
        <source>cannot load the PDF reader: %1</source>
        <translation>无法加载 PDF 读取模块：%1</translation>
    </message>
    <message>
        <source>no background picture is set for the %1</source>
        <translation>未给%1设置背景图片</translation>
    </message>
    <message>
        <source>cannot read the background picture %1: %2</source>
        <translation>无法读取背景图片 %1：%2</translation>
    </message>
    <message>
        <source>certificate</source>
        <translation>基金账户凭证</translation>
    </message>
    <message>
        <source>statement</source>
        <translation>对账单</translation>
    </message>
    <message>
        <source>calibration sheet</source>
        <translation>校准页</translation>
    </message>
    <message>
        <source>printing cancelled</source>
        <translation>打印已取消</translation>
    </message>
    <message>
        <source>cannot print: %1</source>
        <translation>无法打印：%1</translation>
    </message>
    <message>
        <source>the print spooler is not running</source>
        <translation>打印服务未运行</translation>
    </message>
    <message>
        <source>cannot load the print spooler&apos;s module: %1</source>
        <translation>无法加载打印服务模块：%1</translation>
    </message>
    <message>
        <source>no printer is installed</source>
        <translation>未安装打印机</translation>
    </message>
    <message>
        <source>no default printer is set</source>
        <translation>未设置默认打印机</translation>
    </message>
    <message>
        <source>no printer named &quot;%1&quot;; lpstat -p lists the printers</source>
        <translation>没有名为“%1”的打印机；lpstat -p 列出所有打印机</translation>
    </message>
    <message>
        <source>no printer named &quot;%1&quot; (named by %2 in %3); lpstat -p lists the printers</source>
        <translation>没有名为“%1”的打印机（由 %3 中的 %2 指定）；lpstat -p 列出所有打印机</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; refused the job: %2</source>
        <translation>打印机“%1”拒绝了作业：%2</translation>
    </message>
    <message>
        <source>the print spooler does not answer</source>
        <translation>打印服务无响应</translation>
    </message>
    <message>
        <source>the print spooler closed the connection</source>
        <translation>打印服务关闭了连接</translation>
    </message>
    <message>
        <source>no room for the rendered pages: %1</source>
        <translation>没有存放已排版页面的空间：%1</translation>
    </message>
    <message>
        <source>no room for the moved pages: %1</source>
        <translation>没有存放已移位页面的空间：%1</translation>
    </message>
    <message>
        <source>stopped while waiting for job %1</source>
        <translation>等待作业 %1 时被中止</translation>
    </message>
    <message>
        <source>stopped while the spooler was asked</source>
        <translation>询问打印服务时被中止</translation>
    </message>
    <message>
        <source>stopped before the spooler was asked</source>
        <translation>询问打印服务前被中止</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; did not print job %2: %3</source>
        <translation>打印机“%1”未打印作业 %2：%3</translation>
    </message>
    <message>
        <source>not completed after %1 s</source>
        <translation>%1 秒后仍未完成</translation>
    </message>
    <message>
        <source>the spooler no longer knows the job</source>
        <translation>打印服务已不再知道该作业</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is no longer at the spooler</source>
        <translation>打印服务中已没有打印机“%1”</translation>
    </message>
    <message>
        <source>cannot read the rendered pages: %1</source>
        <translation>无法读取已排版的页面：%1</translation>
    </message>
    <message>
        <source>the spooler does not tell the state of job %1: %2</source>
        <translation>打印服务未告知作业 %1 的状态：%2</translation>
    </message>
    <message>
        <source>the spooler does not list its jobs: %1</source>
        <translation>打印服务未列出其作业：%1</translation>
    </message>
    <message>
        <source>job %1-%2 of an earlier run has not completed after %3 s; it is left waiting on printer &quot;%1&quot;, not cancelled</source>
        <translation>先前运行的作业 %1-%2 在 %3 秒后仍未完成；它留在打印机“%1”上等待，未被取消</translation>
    </message>
    <message>
        <source>cannot use the archive folder %1 (%2): %3</source>
        <translation>无法使用存档文件夹 %1（%2）：%3</translation>
    </message>
    <message>
        <source>not a folder</source>
        <translation>不是文件夹</translation>
    </message>
    <message>
        <source>the copy is named already</source>
        <translation>该副本已命名</translation>
    </message>
    <message>
        <source>the copy's file is not open</source>
        <translation>该副本的文件未打开</translation>
    </message>
    <message>
        <source>every name for this document and second is taken</source>
        <translation>此单据在这一秒的所有名称均已被占用</translation>
    </message>
    <message>
        <source>cannot read the archive copy's pages: %1</source>
        <translation>无法读取存档副本的页面：%1</translation>
    </message>
    <message>
        <source>the archive copy was never written</source>
        <translation>存档副本从未写入</translation>
    </message>
    <message>
        <source>%1 is not a readable PDF file</source>
        <translation>%1 不是可读的 PDF 文件</translation>
    </message>
    <message>
        <source>%1 is not a readable PDF file: %2</source>
        <translation>%1 不是可读的 PDF 文件：%2</translation>
    </message>
    <message>
        <source>%1 is not an archive copy written by this program</source>
        <translation>%1 不是本程序写入的存档副本</translation>
    </message>
    <message>
        <source>the data file is being printed by another run</source>
        <translation>数据文件正由另一次运行打印</translation>
    </message>
    <message>
        <source>not completed after %1 s; %2</source>
        <translation>%1 秒后仍未完成；%2</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; may have printed job %2: %3; look at the paper, or ask the spooler (lpstat -W completed -o %1)</source>
        <translation>打印机“%1”可能已打印作业 %2：%3；请查看纸张，或询问打印服务（lpstat -W completed -o %1）</translation>
    </message>
    <message>
        <source>the spooler could not be asked for %1 s (%2)</source>
        <translation>%1 秒内无法询问打印服务（%2）</translation>
    </message>
    <message>
        <source>stopped while waiting for the spooler</source>
        <translation>等待打印服务时被中止</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is stopped</source>
        <translation>打印机“%1”已停止</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is stopped: %2</source>
        <translation>打印机“%1”已停止：%2</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is not accepting jobs</source>
        <translation>打印机“%1”不接受作业</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is not accepting jobs: %2</source>
        <translation>打印机“%1”不接受作业：%2</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is printing</source>
        <translation>打印机“%1”正在打印</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is printing: %2</source>
        <translation>打印机“%1”正在打印：%2</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is idle</source>
        <translation>打印机“%1”空闲</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; is idle: %2</source>
        <translation>打印机“%1”空闲：%2</translation>
    </message>
    <message>
        <source>cannot digest the archive copy&apos;s pages: %1</source>
        <translation>无法计算存档副本页面的摘要：%1</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>%1 is larger than any archive copy can be (%2 bytes)</source>
        <translation>%1 大于任何存档副本可能的大小（%2 字节）</translation>
    </message>
    <message>
        <source>%1 is encrypted: no archive copy written by this program is</source>
        <translation>%1 已加密：本程序写入的存档副本从不加密</translation>
    </message>
    <message>
        <source>%1 carries no page digest: it was archived by an older version</source>
        <translation>%1 没有页面摘要：它由旧版本存档</translation>
    </message>
    <message>
        <source>%1 has %2 pages, more than a %3 can have (%4)</source>
        <translation>%1 有 %2 页，多于%3可能的页数（%4）</translation>
    </message>
    <message>
        <source>%1 was changed after it was archived: it does not have the %2 pages it records</source>
        <translation>%1 在存档后被改动：它没有所记录的 %2 页</translation>
    </message>
    <message>
        <source>%1 is larger than any archive copy of 1 page can be (%2 bytes)</source>
        <translation>%1 大于任何 1 页存档副本可能的大小（%2 字节）</translation>
    </message>
    <message>
        <source>%1 is larger than any archive copy of %2 pages can be (%3 bytes)</source>
        <translation>%1 大于任何 %2 页存档副本可能的大小（%3 字节）</translation>
    </message>
    <message>
        <source>%1 was changed while it was read</source>
        <translation>%1 在读取时被改动</translation>
    </message>
    <message>
        <source>cannot read the results file %1: %2</source>
        <translation>无法读取结果文件 %1：%2</translation>
    </message>
    <message>
        <source>cannot open the results file %1: %2</source>
        <translation>无法打开结果文件 %1：%2</translation>
    </message>
    <message>
        <source>the results file %1 is not a plain file</source>
        <translation>结果文件 %1 不是普通文件</translation>
    </message>
    <message>
        <source>the results file %1 is a symbolic link: name the file itself</source>
        <translation>结果文件 %1 是符号链接：请给出文件本身</translation>
    </message>
    <message>
        <source>the results file %1 holds more than result lines: %2</source>
        <translation>结果文件 %1 含有结果行以外的内容：%2</translation>
    </message>
    <message>
        <source>line %1 is not a result line of this program</source>
        <translation>第 %1 行不是本程序的结果行</translation>
    </message>
    <message>
        <source>cannot write the results file %1: %2</source>
        <translation>无法写入结果文件 %1：%2</translation>
    </message>
    <message>
        <source>cannot write the results file %1 to the disk: %2</source>
        <translation>无法将结果文件 %1 写入磁盘：%2</translation>
    </message>
    <message>
        <source>--shard=slurm needs %1 (run it as a task of an array job)</source>
        <translation>--shard=slurm 需要 %1（请作为数组作业的任务运行）</translation>
    </message>
    <message>
        <source>%1 is not a task number: %2</source>
        <translation>%1 不是任务编号：%2</translation>
    </message>
    <message>
        <source>SLURM_ARRAY_TASK_STEP is not a step: %1</source>
        <translation>SLURM_ARRAY_TASK_STEP 不是步长：%1</translation>
    </message>
    <message>
        <source>SLURM_ARRAY_TASK_COUNT must be from 1 to %1: %2</source>
        <translation>SLURM_ARRAY_TASK_COUNT 必须在 1 到 %1 之间：%2</translation>
    </message>
    <message>
        <source>SLURM_ARRAY_TASK_ID %1 is not one of the array&apos;s tasks (SLURM_ARRAY_TASK_MIN %2, SLURM_ARRAY_TASK_COUNT %3)</source>
        <translation>SLURM_ARRAY_TASK_ID %1 不是该数组的任务之一（SLURM_ARRAY_TASK_MIN %2，SLURM_ARRAY_TASK_COUNT %3）</translation>
    </message>
    <message>
        <source>SLURM_ARRAY_TASK_ID %1 is not one of the array&apos;s tasks (SLURM_ARRAY_TASK_MIN %2, SLURM_ARRAY_TASK_COUNT %3, SLURM_ARRAY_TASK_STEP %4)</source>
        <translation>SLURM_ARRAY_TASK_ID %1 不是该数组的任务之一（SLURM_ARRAY_TASK_MIN %2，SLURM_ARRAY_TASK_COUNT %3，SLURM_ARRAY_TASK_STEP %4）</translation>
    </message>
    <message>
        <source>--shard needs K/N with 1 &lt;= K &lt;= N &lt;= %1, or slurm: %2</source>
        <translation>--shard 需要 K/N（1 &lt;= K &lt;= N &lt;= %1）或 slurm：%2</translation>
    </message>
    <message>
        <source>--email needs [Mail] %1 in the settings file</source>
        <translation>--email 需要设置文件中的 [Mail] %1</translation>
    </message>
    <message>
        <source>settings file [Mail] %1: %2</source>
        <translation>设置文件 [Mail] %1：%2</translation>
    </message>
    <message>
        <source>the mail password file %1 may be read by others; make it its owner&apos;s alone (chmod 600)</source>
        <translation>邮件密码文件 %1 可被他人读取；请使其仅供所有者读取（chmod 600）</translation>
    </message>
    <message>
        <source>cannot read the mail password file %1: %2</source>
        <translation>无法读取邮件密码文件 %1：%2</translation>
    </message>
    <message>
        <source>the customer record has no valid e-mail address: &quot;%1&quot;</source>
        <translation>客户记录中没有有效的电子邮件地址：“%1”</translation>
    </message>
    <message>
        <source>the attachment&apos;s password ([Mail] password_rule) has fewer than 6 characters</source>
        <translation>附件密码（[Mail] password_rule）少于 6 个字符</translation>
    </message>
    <message>
        <source>the mail server refused the message to %1: %2</source>
        <translation>邮件服务器拒收发往 %1 的邮件：%2</translation>
    </message>
    <message>
        <source>the mail server did not take the message to %1 within %2 s: %3</source>
        <translation>邮件服务器在 %2 秒内未接收发往 %1 的邮件：%3</translation>
    </message>
    <message>
        <source>cannot reach the mail server %1: %2</source>
        <translation>无法连接邮件服务器 %1：%2</translation>
    </message>
    <message>
        <source>the mail server %1 cannot be used: %2</source>
        <translation>无法使用邮件服务器 %1：%2</translation>
    </message>
    <message>
        <source>cannot load the mail module: %1</source>
        <translation>无法加载邮件模块：%1</translation>
    </message>
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; printed this document (job %1-%2); it is not printed again</source>
        <translation>打印机“%1”已打印此单据（作业 %1-%2）；不再重复打印</translation>
    </message>
    <message>
        <source>printer &quot;%1&quot; holds this document from an earlier run (job %1-%2); that job is followed instead of printing it again</source>
        <translation>打印机“%1”中有先前运行留下的此单据（作业 %1-%2）；改为跟踪该作业，不再重复打印</translation>
    </message>
    <message>
        <source>%1; the document waits there and prints once the queue is started</source>
        <translation>%1；单据在队列中等待，队列启动后即打印</translation>
    </message>
    <message>
        <source>the PPD of %1 lists no tray &quot;%2&quot; (its trays: %3); the job is sent all the same</source>
        <translation>%1 的 PPD 未列出纸盒“%2”（它的纸盒：%3）；作业照常发送</translation>
    </message>
    <message>
        <source>the PPD of %1 lists no tray &quot;%2&quot; (it lists none); the job is sent all the same</source>
        <translation>%1 的 PPD 未列出纸盒“%2”（它未列出任何纸盒）；作业照常发送</translation>
    </message>
    <message>
        <source>the customer record on line %1 is cut off: it gives %2 of the %3 fields its form reads</source>
        <translation>第 %1 行的客户记录不完整：表单读取 %3 个字段，它只有 %2 个</translation>
    </message>
    <message>
        <source>unknown key (it belongs in %1)</source>
        <translation>未知的键（它属于 %1）</translation>
    </message>
    <message>
        <source>unknown key (the keys of this group: %1)</source>
        <translation>未知的键（此组的键：%1）</translation>
    </message>
    <message>
        <source>the open-file limit (%1 files) leaves room for %2 of %3 jobs at once</source>
        <translation>打开文件数上限（%1 个文件）只够同时运行 %3 个作业中的 %2 个</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>被 %1 中止</translation>
    </message>
    <message>
        <source>stopped by %1: nothing was sent to the spooler</source>
        <translation>被 %1 中止：没有向打印后台发送任何内容</translation>
    </message>
    <message>
        <source>stopped by %1 while the document was sent to printer &quot;%2&quot;: the spooler may hold a job of it (lpstat -W all -o %2)</source>
        <translation>在向打印机“%2”发送文档时被 %1 中止：打印后台可能留有它的作业（lpstat -W all -o %2）</translation>
    </message>
    <message>
        <source>stopped by %1 after printer &quot;%2&quot; took the document as job %3, which may still print: look the job up (lpstat -W all -o %2) before printing the data file again</source>
        <translation>打印机“%2”已将文档作为作业 %3 接收后被 %1 中止，该作业仍可能打印：再次打印该数据文件前请先查看该作业（lpstat -W all -o %2）</translation>
    </message>
    <message>
        <source>stopped by %1 after the document was done</source>
        <translation>文档完成后被 %1 中止</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER [QUOTE-CARRIER]]
       ZediRararCY [--check] [--printer QUEUE] [--config FILE] [--verbose]
                   [--archive-dir DIR | --pdf FILE [--with-background]]
                   [--wait[=SECONDS] [--print-again]] DATAFILE ...
       ZediRararCY --test-page[=FORM] [--check] [--printer QUEUE]
                   [--config FILE] [--pdf FILE]
       ZediRararCY [--pdf-dir DIR [--with-background] | --archive-dir DIR]
                   [--jobs N] [--printer QUEUE] [--config FILE]
                   [--wait[=SECONDS] [--print-again]] [--results FILE]
                   [--shard K/N|slurm]
                   --batch LIST [DELIMITER-CARRIER [QUOTE-CARRIER]]
       ZediRararCY --email [--config FILE] [--archive-dir DIR] DATAFILE ...
       ZediRararCY --email [--config FILE] [--archive-dir DIR] [--jobs N]
                   [--results FILE] [--shard K/N|slurm] --batch LIST ...
       ZediRararCY --reprint [--printer QUEUE] [--config FILE]
                   [--wait[=SECONDS]] FILE.pdf...
Prints the document that DATAFILE describes (or shows it in a preview when its
control line 1 is &quot;1&quot;), then deletes DATAFILE.
  --pdf FILE         write the document to FILE instead of printing or
                     previewing it
  --printer QUEUE    print to that CUPS printer or class instead of the one the
                     settings file or the spooler&apos;s default names
  --config FILE      read this settings file instead of
                     ~/.config/ZediRararCY/ZediRararCY.conf or
                     /etc/xdg/ZediRararCY/ZediRararCY.conf
  --test-page[=FORM] print the calibration sheet of FORM, certificate (the
                     default) or statement, on the destination that form&apos;s
                     settings choose (or write it with --pdf); no DATAFILE
  --with-background  with --pdf or --pdf-dir: draw the settings&apos; picture of the
                     blank form behind the values
  --batch LIST       one document for every data file LIST names, a path a line
                     (- reads standard input, from a pipe each line as it
                     comes); one JSON result line each
  --pdf-dir DIR      the batch writes DIR/&lt;data file name&gt;.pdf instead of
                     printing
  --jobs N           documents of the batch worked on at once (default: the
                     number of processors)
  --results FILE     append the batch&apos;s result lines to FILE, each on the disk
                     before its data file goes; run again with the same FILE,
                     the batch skips the documents FILE has as done
  --shard K/N        take only share K of N of the list (by a hash of each
                     line); --shard=slurm: the share of a Slurm array task
  --archive-dir DIR  keep a PDF/A copy of every printed document in DIR, named
                     &lt;kind&gt;-&lt;fund account&gt;-&lt;YYYYMMDD-HHMMSS&gt;.pdf
  --email            send each document to its customer record&apos;s e-mail
                     address (field 17) instead of printing it: its PDF
                     encrypted (AES-256), through the settings&apos; [Mail] server
  --reprint          print again the PDF files this program archived, moved by
                     the offsets of the destination the settings choose
  --wait[=SECONDS]   printing is done only once the printer has printed the job
                     (default 600 s; 0: once the spooler has accepted it); a
                     data file the spooler has a job of already (an earlier run
                     stopped or killed) is not printed again: that job tells
  --print-again      with --wait: print the data file even though the spooler
                     has a job of it (the printer jammed, yet said completed)
  --check            tell what would be printed where, and whether it would;
                     print, write and delete nothing
  --no-error-box     tell a failure on standard error only, never in a box
  --verbose          say the destination and job id of a printed document,
                     as lp does
  --help             show this summary and exit
  --version          show the version and exit
  --                 end of options
  DELIMITER-CARRIER  its 16th byte is the field delimiter (default &quot;,&quot;)
  QUOTE-CARRIER      its 15th byte is the quote character (default or &quot;@&quot;: the
                     double quote)
exit status 0 printed, previewed and closed, or written (DATAFILE deleted);
1 the job failed (DATAFILE kept); 2 usage error (DATAFILE kept);
3 out, but DATAFILE could not be deleted (do not print it again);
4 a batch with --results or --shard could not go on (list, results file,
folder, spooler, memory): running it again may help (without them: 1);
130 or 143 a batch stopped by SIGINT or SIGTERM (129: SIGHUP)
</source>
        <translation>用法：ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER [QUOTE-CARRIER]]
      ZediRararCY [--check] [--printer QUEUE] [--config FILE] [--verbose]
                  [--archive-dir DIR | --pdf FILE [--with-background]]
                  [--wait[=SECONDS] [--print-again]] DATAFILE ...
      ZediRararCY --test-page[=FORM] [--check] [--printer QUEUE]
                  [--config FILE] [--pdf FILE]
      ZediRararCY [--pdf-dir DIR [--with-background] | --archive-dir DIR]
                  [--jobs N] [--printer QUEUE] [--config FILE]
                  [--wait[=SECONDS] [--print-again]] [--results FILE]
                  [--shard K/N|slurm]
                  --batch LIST [DELIMITER-CARRIER [QUOTE-CARRIER]]
      ZediRararCY --email [--config FILE] [--archive-dir DIR] DATAFILE ...
      ZediRararCY --email [--config FILE] [--archive-dir DIR] [--jobs N]
                  [--results FILE] [--shard K/N|slurm] --batch LIST ...
      ZediRararCY --reprint [--printer QUEUE] [--config FILE]
                  [--wait[=SECONDS]] FILE.pdf...
打印 DATAFILE 所描述的单据（控制行 1 为“1”时在预览中显示），然后删除 DATAFILE。
  --pdf FILE         把单据写入 FILE，不打印也不预览
  --printer QUEUE    打印到该 CUPS 打印机或打印机类，而不是设置文件或
                     打印服务的默认打印机
  --config FILE      读取此设置文件，而不是
                     ~/.config/ZediRararCY/ZediRararCY.conf 或
                     /etc/xdg/ZediRararCY/ZediRararCY.conf
  --test-page[=FORM] 打印 FORM 的校准页，FORM 为 certificate（默认）或
                     statement，打印到该表单的设置所选的目标（或用 --pdf
                     写出）；不需要 DATAFILE
  --with-background  与 --pdf 或 --pdf-dir 同用：在数值后面画出设置中的
                     空白表单图片
  --batch LIST       为 LIST 列出的每个数据文件（每行一个路径）输出一份单据
                     （- 读标准输入，来自管道时逐行读取）；每份一行 JSON 结果
  --pdf-dir DIR      批量写出 DIR/&lt;数据文件名&gt;.pdf，不打印
  --jobs N           批量同时处理的单据数（默认：处理器个数）
  --results FILE     把批量的结果行追加到 FILE，每行在其数据文件删除前
                     写入磁盘；用同一 FILE 再次运行时，跳过 FILE 中已完成的单据
  --shard K/N        只处理列表 N 份中的第 K 份（按每行的散列）；
                     --shard=slurm：Slurm 数组任务的那一份
  --archive-dir DIR  在 DIR 中保存每份已打印单据的 PDF/A 副本，名为
                     &lt;种类&gt;-&lt;基金账号&gt;-&lt;YYYYMMDD-HHMMSS&gt;.pdf
  --email            把每份单据发到其客户记录的电子邮件地址（字段 17），
                     不打印：其 PDF 加密（AES-256），经设置的 [Mail] 服务器发送
  --reprint          重新打印本程序归档的 PDF 文件，按设置所选目标的偏移移动
  --wait[=SECONDS]   打印机打印完作业后才算打印完成（默认 600 秒；0：打印服务
                     接受即可）；打印服务已有其作业的数据文件（先前的运行被停止
                     或终止）不再打印：由该作业说明结果
  --print-again      与 --wait 同用：即使打印服务已有其作业也打印该数据文件
                     （卡纸后打印机仍报告已完成）
  --check            说明会在哪里打印什么，以及能否打印；
                     不打印、不写入、不删除任何东西
  --no-error-box     只在标准错误上报告失败，从不弹出错误框
  --verbose          像 lp 一样说出已打印单据的目标和作业号
  --help             显示此摘要并退出
  --version          显示版本并退出
  --                 选项结束
  DELIMITER-CARRIER  其第 16 个字节是字段分隔符（默认“,”）
  QUOTE-CARRIER      其第 15 个字节是引号字符（默认或“@”：双引号）
退出状态 0 已打印、已预览并关闭或已写出（DATAFILE 已删除）；
1 作业失败（DATAFILE 保留）；2 用法错误（DATAFILE 保留）；
3 已输出，但无法删除 DATAFILE（不要再次打印）；
4 带 --results 或 --shard 的批量无法继续（列表、结果文件、文件夹、打印服务、
内存）：再次运行可能有用（不带它们时：1）；
130 或 143 批量被 SIGINT 或 SIGTERM 停止（129：SIGHUP）
</translation>
    </message>
</context>
<context>
    <name>UsageError</name>
    <message>
        <source>--test-page takes certificate or statement</source>
        <translation>--test-page 只接受 certificate 或 statement</translation>
    </message>
    <message>
        <source>--wait takes its seconds after &quot;=&quot; (--wait=%1); a data file named %1 goes after --</source>
        <translation>--wait 的秒数写在“=”之后（--wait=%1）；名为 %1 的数据文件写在 -- 之后</translation>
    </message>
    <message>
        <source>--wait needs a number of seconds from 0 to 1000000: %1</source>
        <translation>--wait 需要 0 到 1000000 之间的秒数：%1</translation>
    </message>
    <message>
        <source>option %1 needs a file name</source>
        <translation>选项 %1 需要一个文件名</translation>
    </message>
    <message>
        <source>option %1 needs a printer name</source>
        <translation>选项 %1 需要一个打印机名</translation>
    </message>
    <message>
        <source>option %1 needs a list file (- for standard input)</source>
        <translation>选项 %1 需要一个列表文件（- 表示标准输入）</translation>
    </message>
    <message>
        <source>option %1 needs a folder</source>
        <translation>选项 %1 需要一个文件夹</translation>
    </message>
    <message>
        <source>option %1 needs a number</source>
        <translation>选项 %1 需要一个数</translation>
    </message>
    <message>
        <source>option %1 needs K/N or slurm</source>
        <translation>选项 %1 需要 K/N 或 slurm</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>未知选项 %1</translation>
    </message>
    <message>
        <source>--reprint takes only --printer, --config and --wait</source>
        <translation>--reprint 只接受 --printer、--config 和 --wait</translation>
    </message>
    <message>
        <source>--reprint needs at least one PDF file</source>
        <translation>--reprint 至少需要一个 PDF 文件</translation>
    </message>
    <message>
        <source>options go before the data file: %1</source>
        <translation>选项要写在数据文件之前：%1</translation>
    </message>
    <message>
        <source>--archive-dir belongs to printing, not to --pdf, --pdf-dir or --test-page</source>
        <translation>--archive-dir 用于打印，不能与 --pdf、--pdf-dir 或 --test-page 同用</translation>
    </message>
    <message>
        <source>--test-page takes no data file</source>
        <translation>--test-page 不接受数据文件</translation>
    </message>
    <message>
        <source>--with-background needs a PDF output (--pdf or --pdf-dir)</source>
        <translation>--with-background 需要 PDF 输出（--pdf 或 --pdf-dir）</translation>
    </message>
    <message>
        <source>--wait belongs to printing, not to --pdf or --pdf-dir</source>
        <translation>--wait 用于打印，不能与 --pdf 或 --pdf-dir 同用</translation>
    </message>
    <message>
        <source>--email takes none of --pdf, --pdf-dir, --printer, --wait, --test-page, --with-background and --check</source>
        <translation>--email 不能与 --pdf、--pdf-dir、--printer、--wait、--test-page、--with-background 和 --check 同用</translation>
    </message>
    <message>
        <source>--pdf-dir and --jobs belong to --batch</source>
        <translation>--pdf-dir 和 --jobs 只能与 --batch 同用</translation>
    </message>
    <message>
        <source>--results and --shard belong to --batch</source>
        <translation>--results 和 --shard 只能与 --batch 同用</translation>
    </message>
    <message>
        <source>--check takes one data file or --test-page, not --batch</source>
        <translation>--check 接受一个数据文件或 --test-page，不接受 --batch</translation>
    </message>
    <message>
        <source>--batch takes neither --pdf nor --test-page</source>
        <translation>--batch 不能与 --pdf 或 --test-page 同用</translation>
    </message>
    <message>
        <source>--batch takes at most the two carriers after its options</source>
        <translation>--batch 在其选项之后最多接受两个载体参数</translation>
    </message>
    <message>
        <source>--jobs needs a number from 1 to 9999</source>
        <translation>--jobs 需要 1 到 9999 之间的数</translation>
    </message>
    <message>
        <source>Try &apos;ZediRararCY --help&apos;.</source>
        <translation>请试用“ZediRararCY --help”。</translation>
    </message>
</context>
<context>
    <name>Check</name>
    <message>
        <source>: </source>
        <translation>：</translation>
    </message>
    <message>
        <source>destination</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>tray</source>
        <translation>纸盒</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>offsets</source>
        <translation>偏移</translation>
    </message>
    <message>
        <source>earlier job</source>
        <translation>先前的作业</translation>
    </message>
    <message>
        <source>would print</source>
        <translation>能否打印</translation>
    </message>
    <message>
        <source>settings file</source>
        <translation>设置文件</translation>
    </message>
    <message>
        <source>kind</source>
        <translation>种类</translation>
    </message>
    <message>
        <source>form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>data file</source>
        <translation>数据文件</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>customer record</source>
        <translation>客户记录</translation>
    </message>
    <message>
        <source>fields</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>页数</translation>
    </message>
    <message>
        <source>the destination&apos;s default</source>
        <translation>目标的默认纸盒</translation>
    </message>
    <message>
        <source>x 0.00 mm, y 0.00 mm (none set)</source>
        <translation>x 0.00 毫米，y 0.00 毫米（未设置）</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>no: </source>
        <translation>否：</translation>
    </message>
    <message>
        <source>yes, but </source>
        <translation>是，但</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source> (at fault)</source>
        <translation>（有错）</translation>
    </message>
    <message>
        <source>at fault</source>
        <translation>有错</translation>
    </message>
    <message>
        <source>calibration sheet</source>
        <translation>校准页</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>未找到</translation>
    </message>
</context>
<context>
    <name>Sheet</name>
    <message>
        <source>ZediRararCY calibration sheet</source>
        <translation>ZediRararCY 校准页</translation>
    </message>
    <message>
        <source>destination: </source>
        <translation>目标：</translation>
    </message>
    <message>
        <source>0.00 (PDF: designed positions)</source>
        <translation>0.00（PDF：设计位置）</translation>
    </message>
</context>
</TS>
