// The field-to-label copies of both documents name labels their layouts have: a misspelt name
// fails here, not in a print run.
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"

namespace {

bool holds(std::span<const rk::LabelSpec> labels, const char* name) {
    for (const rk::LabelSpec& row : labels) {
        if (std::strcmp(row.name, name) == 0) {
            return true;
        }
    }
    return false;
}

TEST(FieldTable, EveryCertificateCopyNamesALabelOfItsLayout) {
    ASSERT_FALSE(zedi::jjzhqrs::plainFields().empty());
    for (const zedi::FieldLabel& copy : zedi::jjzhqrs::plainFields()) {
        EXPECT_TRUE(holds(zedi::jjzhqrs::labels(), copy.label)) << copy.label;
    }
}

TEST(FieldTable, EveryStatementCopyNamesALabelOfItsLayout) {
    ASSERT_FALSE(zedi::jjjydzd::plainFields().empty());
    for (const zedi::FieldLabel& copy : zedi::jjjydzd::plainFields()) {
        EXPECT_TRUE(holds(zedi::jjjydzd::pageHeaderLabels(), copy.label) ||
                    holds(zedi::jjjydzd::detailLabels(), copy.label))
            << copy.label;
    }
}

}  // namespace
