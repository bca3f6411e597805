#include "reportkit/pdf/PageTree.h"

#include <stdexcept>

namespace rk::pdf {

PageTree::PageTree(ObjectWriter& writer, int root, std::size_t fanOut)
    : writer_(writer), root_(root), fanOut_(fanOut < 2 ? 2 : fanOut) {}

void PageTree::addPage(int object, std::string entries) {
    add(0, {object, "/Type /Page " + entries, 1});
}

void PageTree::add(std::size_t level, Kid kid) {
    if (levels_.size() <= level) {
        levels_.resize(level + 1);
    }
    if (levels_[level].size() == fanOut_) {
        // The level is full and more follows: its kids get a node of their own, which waits on
        // the level above.
        add(level + 1, nodeOf(level, writer_.reserve()));
    }
    levels_[level].push_back(std::move(kid));
}

PageTree::Kid PageTree::nodeOf(std::size_t level, int node) {
    Kid out{node, "/Type /Pages /Kids [", 0};
    for (const Kid& kid : levels_[level]) {
        out.pages += kid.pages;
        out.entries.append(std::to_string(kid.object)).append(" 0 R ");
        writer_.object(kid.object,
                       "<< " + kid.entries + " /Parent " + std::to_string(node) + " 0 R >>");
    }
    out.entries.pop_back();
    out.entries.append("] /Count ").append(std::to_string(out.pages));
    levels_[level].clear();
    return out;
}

void PageTree::finish() {
    if (levels_.empty() || levels_[0].empty()) {
        throw std::logic_error("a page tree without pages");
    }
    // Every level but the top closes into a node of the level above; the top one's kids are the
    // root's.
    for (std::size_t level = 0; level + 1 < levels_.size(); ++level) {
        add(level + 1, nodeOf(level, writer_.reserve()));
    }
    const Kid root = nodeOf(levels_.size() - 1, root_);
    writer_.object(root_, "<< " + root.entries + " >>");
}

}  // namespace rk::pdf
