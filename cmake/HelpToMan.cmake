# Turns a program's --help into a gzipped manual page (run in script mode at build time):
#   cmake -DPROGRAM=path -DNAME=varnok -DSECTION=6 -DSUMMARY="..." -DOUT=varnok.6.gz -P HelpToMan.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status
                ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
endif()
# roff: a backslash is written \e, a line that starts with . or ' is protected with \&.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${NAME}" upper)
file(WRITE ${OUT}.tmp
  ".TH ${upper} ${SECTION} \"\" \"Varnok\" \"Varnok\"\n"
  ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
  ".SH DESCRIPTION\n.nf\n${help}.fi\n")
execute_process(COMMAND gzip -9n -c ${OUT}.tmp OUTPUT_FILE ${OUT} RESULT_VARIABLE gz)
file(REMOVE ${OUT}.tmp)
if(NOT gz EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUT}")
endif()
