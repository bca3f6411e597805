// Checks PDF files against PDF/A-1b with PDFBox's Preflight, all in one Java start (a start
// costs about a second). For each file one line "valid FILE", or one line "invalid FILE: CODE
// DETAILS" per violation.
import java.io.File;
import org.apache.pdfbox.preflight.PreflightDocument;
import org.apache.pdfbox.preflight.ValidationResult;
import org.apache.pdfbox.preflight.ValidationResult.ValidationError;
import org.apache.pdfbox.preflight.exception.SyntaxValidationException;
import org.apache.pdfbox.preflight.parser.PreflightParser;

public class ValidatePdfA {
    public static void main(String[] args) {
        for (String path : args) {
            ValidationResult result;
            try {
                PreflightParser parser = new PreflightParser(new File(path));
                try {
                    parser.parse();
                    try (PreflightDocument document = parser.getPreflightDocument()) {
                        document.validate();
                        result = document.getResult();
                    }
                } catch (SyntaxValidationException e) {
                    result = e.getResult();
                }
            } catch (Exception e) {
                System.out.println("invalid " + path + ": " + e);
                continue;
            }
            if (result.isValid()) {
                System.out.println("valid " + path);
                continue;
            }
            for (ValidationError error : result.getErrorsList()) {
                System.out.println("invalid " + path + ": " + error.getErrorCode() + " "
                        + error.getDetails());
            }
        }
    }
}
