# Checks what the sources of a room may include and what its libraries may link.
#
# With QT_FREE set: fails when a source includes, at any depth, a header that is not the
# project's own or the system's (a Qt header is not on the include path, so it shows up as
# missing), or a Qt header found anyway; or when a library in LINKED is Qt's.
# With FORBIDDEN (a regular expression) set: fails when a source includes, at any depth, a
# header whose path matches it; FORBIDDEN_WHAT names what that is in the message. Headers that
# are not found (Qt's, outside the Qt-free rooms) are not followed.
cmake_policy(SET CMP0007 NEW)
set(faults)
foreach(source ${SOURCES})
  # -MG lists a header that is not found instead of failing, so a Qt include is named.
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -I${SOURCE_ROOT} -M -MG ${source}
    OUTPUT_VARIABLE dependencies
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND faults "${source}: the preprocessor failed: ${errors}")
    continue()
  endif()
  string(REPLACE "\\\n" " " dependencies "${dependencies}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" dependencies "${dependencies}")
  list(POP_FRONT dependencies)  # the object file's name
  list(POP_FRONT dependencies)  # the source itself
  foreach(header ${dependencies})
    if(QT_FREE)
      if(NOT IS_ABSOLUTE "${header}")
        list(APPEND faults "${source} includes ${header}, which is not the project's nor the system's")
      elseif(header MATCHES "/qt[0-9]*/" OR header MATCHES "/Qt[A-Za-z]*/")
        list(APPEND faults "${source} includes the Qt header ${header}")
      endif()
    endif()
    if(DEFINED FORBIDDEN AND IS_ABSOLUTE "${header}" AND header MATCHES "${FORBIDDEN}")
      list(APPEND faults "${source} includes ${header}, ${FORBIDDEN_WHAT}")
    endif()
  endforeach()
endforeach()
if(QT_FREE)
  foreach(library ${LINKED})
    if(library MATCHES "(^|[/:])(lib)?Qt")
      list(APPEND faults "a Qt-free library links ${library}")
    endif()
  endforeach()
endif()
if(faults)
  # Each fault on a line of its own, as it stands: an error message would be wrapped.
  foreach(fault ${faults})
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} includes or links where they do not belong")
endif()
list(LENGTH SOURCES count)
message(STATUS "${count} sources checked; linked: ${LINKED}")
