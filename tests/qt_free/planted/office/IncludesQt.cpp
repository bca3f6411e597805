// Planted: the office is Qt-free, so the check fails on this.
#include <QString>
