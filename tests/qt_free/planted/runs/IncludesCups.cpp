// Planted: only spooler/cups/ speaks to libcups, so the check fails on this.
#include <cups/cups.h>
