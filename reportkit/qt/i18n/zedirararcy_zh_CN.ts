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
        <source>Cannot open file %1</source>
        <translation>无法打开文件 %1</translation>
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
        <source>Out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>Unexpected error</source>
        <translation>意外错误</translation>
    </message>
    <message>
        <source>preview needs a display</source>
        <translation>预览需要显示器</translation>
    </message>
    <message>
        <source>cannot print: no temporary folder for the pages: %1</source>
        <translation>无法打印：没有存放页面的临时文件夹：%1</translation>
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
        <source>no printer named &quot;%1&quot;</source>
        <translation>没有名为“%1”的打印机</translation>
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
        <source>Cannot write the PDF file %1: %2</source>
        <translation>无法写入 PDF 文件 %1：%2</translation>
    </message>
    <message>
        <source>cannot read the background picture %1: %2</source>
        <translation>无法读取背景图片 %1：%2</translation>
    </message>
    <message>
        <source>no background picture is set for the %1</source>
        <translation>未给%1设置背景图片</translation>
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
        <source>settings file %1: cannot be read: %2</source>
        <translation>设置文件 %1：无法读取：%2</translation>
    </message>
    <message>
        <source>settings file %1, line %2, %3: %4</source>
        <translation>设置文件 %1，第 %2 行，%3：%4</translation>
    </message>
    <message>
        <source>settings file %1, line %2: %3</source>
        <translation>设置文件 %1，第 %2 行：%3</translation>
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
        <source>unknown key</source>
        <translation>未知的键</translation>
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
</context>
</TS>
