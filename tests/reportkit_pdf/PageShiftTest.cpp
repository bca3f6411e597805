// Moving a PDF's pages with qpdf: the page's own content stays byte for byte, wrapped in one
// translation; files that are not whole PDFs are refused.
#include "reportkit/pdf/PageShift.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rk::pdf {
namespace {

namespace fs = std::filesystem;

const std::string kContent = "BT /F1 12 Tf 100 700 Td (8800123) Tj ET\n";

class PageShiftTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "page-shift-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A PDF of `pages` A4 pages, each drawing kContent.
    std::string writePdf(int pages, const std::string& name = "in.pdf") const {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper document(pdf);
        for (int i = 0; i < pages; ++i) {
            QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
            page.replaceKey("/Contents", pdf.newStream(kContent));
            document.addPage(QPDFPageObjectHelper(page), false);
        }
        const std::string path = (dir_ / name).string();
        QPDFWriter writer(pdf, path.c_str());
        writer.write();
        return path;
    }

    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // What each page of the PDF in bytes draws, its content streams joined.
    static std::vector<std::string> pageContents(const std::string& bytes) {
        QPDF pdf;
        pdf.processMemoryFile("shifted", bytes.data(), bytes.size());
        std::vector<std::string> contents;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            Pl_Buffer buffer("contents");
            page.pipeContents(&buffer);
            std::unique_ptr<Buffer> joined(buffer.getBuffer());
            contents.emplace_back(reinterpret_cast<const char*>(joined->getBuffer()),
                                  joined->getSize());
        }
        return contents;
    }

    fs::path dir_;
};

TEST_F(PageShiftTest, EveryPageIsWrappedInTheTranslationAndKeepsItsContent) {
    const std::string path = writePdf(3);
    const std::string before = bytesOf(path);
    const ShiftedPdf shifted = shiftPages(path, 2.0, -1.5);
    EXPECT_EQ(shifted.pages, 3);
    // 2 mm right is 5.6693 pt; 1.5 mm up is +4.2520 pt in PDF space, which runs upwards.
    const std::string wrapped = "q 1 0 0 1 5.6693 4.2520 cm\n" + kContent + "\nQ\n";
    for (const std::string& content : pageContents(shifted.bytes)) {
        EXPECT_EQ(content, wrapped);
    }
    EXPECT_EQ(bytesOf(path), before);  // the file itself is only read
}

TEST_F(PageShiftTest, DownOnPaperIsDownInPdfSpace) {
    const ShiftedPdf shifted = shiftPages(writePdf(1), -0.5, 3.0);
    ASSERT_EQ(pageContents(shifted.bytes).size(), 1U);
    EXPECT_EQ(pageContents(shifted.bytes)[0].rfind("q 1 0 0 1 -1.4173 -8.5039 cm\n", 0), 0U);
}

TEST_F(PageShiftTest, NoOffsetsLeaveThePagesAsTheyAre) {
    const ShiftedPdf shifted = shiftPages(writePdf(2), 0, 0);
    EXPECT_EQ(pageContents(shifted.bytes), (std::vector<std::string>{kContent, kContent}));
}

TEST_F(PageShiftTest, WhatIsNotAWholePdfIsRefusedNamingTheFile) {
    const std::string whole = bytesOf(writePdf(1));
    const auto refused = [this](const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        try {
            shiftPages(path, 1, 1);
            ADD_FAILURE() << name << " was taken";
        } catch (const DamagedPdf& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    };
    refused("text.pdf", "just some text\n");
    refused("empty.pdf", "");
    refused("cut.pdf", whole.substr(0, whole.size() * 2 / 3));
    std::string garbled = whole;
    garbled.replace(garbled.find("/MediaBox"), 9, "/Medi@Box");
    garbled.replace(garbled.rfind("startxref"), 9, "startxreX");
    refused("garbled.pdf", garbled);
    EXPECT_THROW(shiftPages((dir_ / "missing.pdf").string(), 1, 1), DamagedPdf);
}

}  // namespace
}  // namespace rk::pdf
