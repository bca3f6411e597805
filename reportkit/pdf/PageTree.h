#pragma once
// The document's page tree, written as the pages come: nodes of at most fanOut kids, so that no
// /Kids array comes near PDF/A-1's limit of 8,191 elements however many pages there are. A
// page's dictionary waits until its parent's number is known; at most fanOut of them wait on
// each level.
#include <cstddef>
#include <string>
#include <vector>

#include "reportkit/pdf/ObjectWriter.h"

namespace rk::pdf {

class PageTree {
public:
    static constexpr std::size_t kFanOut = 256;

    // root: the object number the catalog names as /Pages.
    PageTree(ObjectWriter& writer, int root, std::size_t fanOut = kFanOut);

    // A page: its object number and its dictionary's entries besides /Type and /Parent.
    void addPage(int object, std::string entries);
    // Writes the waiting pages and every node up to the root. At least one page was added.
    void finish();

private:
    struct Kid {
        int object = 0;
        std::string entries;  // with /Type, without /Parent
        long long pages = 1;
    };

    void add(std::size_t level, Kid kid);
    // Writes a level's waiting kids under node (a new node, or the root) and gives the node.
    Kid nodeOf(std::size_t level, int node);

    ObjectWriter& writer_;
    int root_;
    std::size_t fanOut_;
    // The kids still waiting for their parent, by level (0: pages).
    std::vector<std::vector<Kid>> levels_;
};

}  // namespace rk::pdf
