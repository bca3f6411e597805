#pragma once
// The fonts the forms ask for, and the free Song faces that stand in for them where they are
// not installed.
#include <QFont>

#include "reportkit/core/Label.h"

namespace rk::qt {

// Registers Qt font substitutions ("宋体", "新宋体", "SimSun", "NSimSun" -> AR PL SungtiL GB, then
// AR PL UMing CN, then WenQuanYi Zen Hei; "MS Sans Serif" likewise). Needs a QGuiApplication.
// Idempotent.
void installFontSubstitutions();

// The QFont that prints a FontSpec (point size, bold, no hinting differences between devices).
QFont toQFont(const FontSpec& face);

}  // namespace rk::qt
