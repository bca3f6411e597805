#pragma once
// A band: a horizontal strip of a page that holds labels, and rules (straight lines).
#include <memory>
#include <string>
#include <vector>

#include "reportkit/core/Label.h"

namespace rk {

enum class BandKind { Title, PageHeader, Detail };

// A straight line from (x1, y1) to (x2, y2), in millimetres from the band's left and top edge.
struct Rule {
    double x1Mm = 0;
    double y1Mm = 0;
    double x2Mm = 0;
    double y2Mm = 0;
    double widthMm = 0.1;
};

class Band {
public:
    Band(std::string name, BandKind kind) : name_(std::move(name)), kind_(kind) {}

    const std::string& name() const { return name_; }
    BandKind kind() const { return kind_; }

    // Size in tenths of a millimetre.
    double width = 0;
    double height = 0;
    FontSpec font;
    // Every detail band after the first starts a new page.
    bool forceNewPage = false;

    // Labels keep their address for as long as they are on the band.
    Label& addLabel(Label label);
    void removeLabel(const Label& label);
    Label* findLabel(const std::string& name);
    const std::vector<std::unique_ptr<Label>>& labels() const { return labels_; }

    std::vector<Rule> rules;

private:
    std::string name_;
    BandKind kind_;
    std::vector<std::unique_ptr<Label>> labels_;
};

}  // namespace rk
