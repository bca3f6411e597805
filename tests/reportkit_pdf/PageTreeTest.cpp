// The page tree: every page once, in order, under nodes of at most the fan-out, each node's
// count and each kid's parent right.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "reportkit/pdf/ObjectWriter.h"
#include "reportkit/pdf/PageTree.h"

namespace {

constexpr int kRoot = 1;

std::map<int, std::string> objectsOf(const std::string& file) {
    std::map<int, std::string> out;
    const std::regex object(R"((\d+) 0 obj\n([^\n]*)\nendobj)");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), object);
         it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(out.emplace(std::stoi((*it)[1]), (*it)[2]).second) << "object twice";
    }
    return out;
}

std::vector<int> kidsOf(const std::string& body) {
    std::vector<int> out;
    const std::size_t start = body.find("/Kids [");
    const std::size_t end = body.find(']', start);
    const std::string kids = body.substr(start + 7, end - start - 7);
    const std::regex reference(R"((\d+) 0 R)");
    for (auto it = std::sregex_iterator(kids.begin(), kids.end(), reference);
         it != std::sregex_iterator(); ++it) {
        out.push_back(std::stoi((*it)[1]));
    }
    return out;
}

int numberAfter(const std::string& body, const std::string& key) {
    const std::size_t at = body.find(key);
    return at == std::string::npos ? -1 : std::stoi(body.substr(at + key.size()));
}

// Walks the tree from node: the pages' markers in order; the node's page count.
int walk(const std::map<int, std::string>& objects, int node, std::size_t fanOut,
         std::vector<int>& markers, int& depth, int level = 1) {
    const std::string& body = objects.at(node);
    if (body.find("/Type /Page ") != std::string::npos) {
        markers.push_back(numberAfter(body, "/Marker "));
        depth = std::max(depth, level);
        return 1;
    }
    EXPECT_NE(body.find("/Type /Pages "), std::string::npos) << body;
    const std::vector<int> kids = kidsOf(body);
    EXPECT_LE(kids.size(), fanOut) << "node " << node;
    EXPECT_FALSE(kids.empty()) << "node " << node;
    int pages = 0;
    for (const int kid : kids) {
        EXPECT_EQ(numberAfter(objects.at(kid), "/Parent "), node) << "kid " << kid;
        pages += walk(objects, kid, fanOut, markers, depth, level + 1);
    }
    EXPECT_EQ(numberAfter(body, "/Count "), pages) << "node " << node;
    return pages;
}

struct TreeCase {
    int pages;
    std::size_t fanOut;
    int depth;  // levels from the root to the pages, the root 1
};

class PageTreeShape : public testing::TestWithParam<TreeCase> {};

TEST_P(PageTreeShape, HoldsEveryPageInOrderUnderSmallNodes) {
    const TreeCase& c = GetParam();
    std::string file;
    rk::pdf::ObjectWriter writer([&file](std::string_view bytes) { file.append(bytes); }, 2);
    rk::pdf::PageTree tree(writer, kRoot, c.fanOut);
    for (int page = 0; page < c.pages; ++page) {
        tree.addPage(writer.reserve(), "/Marker " + std::to_string(page));
    }
    tree.finish();
    writer.finish(kRoot, kRoot);

    const auto objects = objectsOf(file);
    EXPECT_EQ(numberAfter(objects.at(kRoot), "/Parent "), -1) << "the root has no parent";
    std::vector<int> markers;
    int depth = 0;
    EXPECT_EQ(walk(objects, kRoot, c.fanOut, markers, depth), c.pages);
    ASSERT_EQ(markers.size(), static_cast<std::size_t>(c.pages));
    for (int page = 0; page < c.pages; ++page) {
        EXPECT_EQ(markers[static_cast<std::size_t>(page)], page);
    }
    EXPECT_EQ(depth, c.depth);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageTreeShape,
                         testing::Values(TreeCase{1, 3, 2}, TreeCase{3, 3, 2}, TreeCase{4, 3, 3},
                                         TreeCase{9, 3, 3}, TreeCase{10, 3, 4}, TreeCase{28, 3, 5},
                                         TreeCase{256, 256, 2}, TreeCase{257, 256, 3},
                                         TreeCase{25'000, 256, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.pages) + "PagesBy" +
                                    std::to_string(info.param.fanOut);
                         });

}  // namespace
