# Compiles the help pages into Brantovel.chm (cmake -P), for the Windows tray:
#   -DPAGES_DIR=src/app/help -DWORK_DIR=... -DOUTPUT=.../Brantovel.chm
#   -DCHMCMD=chmcmd -DICONV=iconv
# The table of contents follows the contents list of index.html. The dialogs
# open their pages by name inside the file (host/help_contexts.h), not through
# a context map: chmcmd records a map's pages under the work folder's absolute
# path, which no viewer finds inside the file.
foreach(var PAGES_DIR WORK_DIR OUTPUT CHMCMD ICONV)
  if(NOT ${var})
    message(FATAL_ERROR "win_help.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB pages RELATIVE ${PAGES_DIR} ${PAGES_DIR}/*)
list(SORT pages)
foreach(page ${pages})
  file(COPY ${PAGES_DIR}/${page} DESTINATION ${WORK_DIR})
endforeach()

# The table of contents: index.html, and below it each entry of its contents list.
file(READ ${PAGES_DIR}/index.html index)
set(top "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU")
string(REGEX MATCHALL "<li><a href=\"[^\"]+\">[^<]+</a></li>" entries "${index}")
set(toc "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML><HEAD>\n")
string(APPEND toc "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\n</HEAD><BODY>\n")
string(APPEND toc "<UL>\n<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"${top}\">")
string(APPEND toc "<param name=\"Local\" value=\"index.html\"></OBJECT>\n<UL>\n")
foreach(entry ${entries})
  string(REGEX REPLACE "<li><a href=\"([^\"]+)\">([^<]+)</a></li>" "\\1" target "${entry}")
  string(REGEX REPLACE "<li><a href=\"([^\"]+)\">([^<]+)</a></li>" "\\2" name "${entry}")
  if(target MATCHES "^#")
    set(target "index.html${target}")
  endif()
  string(APPEND toc "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"${name}\">")
  string(APPEND toc "<param name=\"Local\" value=\"${target}\"></OBJECT>\n")
endforeach()
string(APPEND toc "</UL>\n</UL>\n</BODY></HTML>\n")
if(NOT entries)
  message(FATAL_ERROR "win_help.cmake: no contents list in index.html")
endif()
# The viewer reads the contents in the code page of the file's language (Polish: 1250).
file(WRITE ${WORK_DIR}/Brantovel-utf8.hhc "${toc}")
execute_process(COMMAND ${ICONV} -f UTF-8 -t WINDOWS-1250 ${WORK_DIR}/Brantovel-utf8.hhc
  OUTPUT_FILE ${WORK_DIR}/Brantovel.hhc RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "win_help.cmake: iconv failed")
endif()
file(REMOVE ${WORK_DIR}/Brantovel-utf8.hhc)

set(project "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=Brantovel.chm\n")
string(APPEND project "Contents file=Brantovel.hhc\nDefault topic=index.html\nDefault Window=main\n")
string(APPEND project "Display compile progress=No\nLanguage=0x415 Polish\nTitle=Brantovel - pomoc\n\n")
string(APPEND project "[WINDOWS]\nmain=\"Brantovel - pomoc\",\"Brantovel.hhc\",,\"index.html\",\"index.html\",,,,,0x2520,,0x380e,,,,,,,,0\n\n")
string(APPEND project "[FILES]\n")
foreach(page ${pages})
  string(APPEND project "${page}\n")
endforeach()
file(WRITE ${WORK_DIR}/Brantovel.hhp "${project}")

execute_process(COMMAND ${CHMCMD} Brantovel.hhp WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/Brantovel.chm)
  message(FATAL_ERROR "chmcmd failed:\n${out}")
endif()
file(COPY_FILE ${WORK_DIR}/Brantovel.chm ${OUTPUT} ONLY_IF_DIFFERENT)
