// Planted: the spooler is Qt-free, so the check fails on this.
#include <QIODevice>
