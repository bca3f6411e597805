# What `cmake --install` puts in place, and the Debian package CPack makes of it (`make package`).
set(ZEDI_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEDI_PACKAGE_NAME}")

# Debian keeps manual pages and changelogs compressed at the highest level, without a time
# stamp in the gzip header, so that two builds of one source give the same bytes.
function(zedi_gzip source target)
  execute_process(COMMAND gzip -9nc "${CMAKE_SOURCE_DIR}/${source}"
                  OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${source}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${source}")
endfunction()
set(ZEDI_PACKED "${CMAKE_BINARY_DIR}/packed")
file(MAKE_DIRECTORY "${ZEDI_PACKED}")
zedi_gzip(doc/ZediRararCY.1 "${ZEDI_PACKED}/ZediRararCY.1.gz")
zedi_gzip(doc/changelog "${ZEDI_PACKED}/changelog.gz")

install(TARGETS ZediRararCY RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The program finds them at this place relative to its own.
install(TARGETS reportkit_pdf_files_module zedi_spooler_module zedi_mail_module LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/${ZEDI_PACKAGE_NAME}")
install(FILES "${ZEDI_PACKED}/ZediRararCY.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md doc/ZediRararCY.conf.example doc/copyright "${ZEDI_PACKED}/changelog.gz"
        DESTINATION "${ZEDI_DOCDIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEDI_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "ZediRararCY maintainers")
set(CPACK_PACKAGE_CONTACT
    "ZediRararCY maintainers <maintainers@zedirararcy.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prints fund-office paperwork onto pre-printed forms")
# Each line of the description stays within 80 columns, as Debian's tools show it.
set(CPACK_PACKAGE_DESCRIPTION [=[
ZediRararCY (澄屿基金单封打印) prints one account certificate or
statement of an open-end fund business onto pre-printed A4 stationery:
values only, at fixed positions. A calling system writes a data file and
starts the program with its path. The program prints the document on a
CUPS printer, shows it in a preview or writes it as PDF, then deletes the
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
