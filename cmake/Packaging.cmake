# What `cmake --install` puts in place, and the Debian package CPack makes of it (`make package`).
include(GNUInstallDirs)

# Debian names a package's documentation folder after the package, which is lower case.
set(ZEDI_PACKAGE_NAME zedirararcy)
set(ZEDI_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEDI_PACKAGE_NAME}")

install(TARGETS ZediRararCY RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES doc/ZediRararCY.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md doc/ZediRararCY.conf.example DESTINATION "${ZEDI_DOCDIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEDI_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "ZediRararCY maintainers")
set(CPACK_PACKAGE_CONTACT "ZediRararCY maintainers <zedirararcy@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prints fund-office paperwork onto pre-printed forms")
set(CPACK_PACKAGE_DESCRIPTION [=[
ZediRararCY (澄屿基金单封打印) prints one account certificate or statement of an open-end
fund business onto pre-printed A4 stationery: values only, at fixed positions. A calling
system writes a data file and starts the program with its path. The program prints the
document on a CUPS printer, shows it in a preview or writes it as PDF, then deletes the
data file.]=])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binary; what it loads otherwise is named here. The Song faces
# (and WenQuanYi Zen Hei for the characters they lack) stand in for 宋体 and 新宋体, Nimbus Sans
# or DejaVu Sans for the Latin of "MS Sans Serif" (reportkit/qt/Fonts.cpp), and Qt's own
# translations are loaded for the user's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-arphic-gbsn00lp, fonts-arphic-uming, fonts-wqy-zenhei, fonts-urw-base35 | fonts-dejavu-core, qt6-translations-l10n")

include(CPack)
