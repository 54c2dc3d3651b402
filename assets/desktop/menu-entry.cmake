# The menu entry for the prefix being installed into, run at install time:
# `exec` is the binary's full path, `entry_in` the template, `entry` the file
# to make (without it, the prefix is only checked). Inside the Exec line's quotes ", `, $ and \ take a backslash,
# which the file's own string escaping doubles, and % is doubled; a line
# break or a tab cannot be named there at all.
if(exec MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the prefix \"${CMAKE_INSTALL_PREFIX}\" cannot be named in a menu entry: "
    "it holds a line break or a tab; install into another")
endif()
set(KAVESSA_EXEC "${exec}")
string(REPLACE "\\" "\\\\\\\\" KAVESSA_EXEC "${KAVESSA_EXEC}")
string(REPLACE "\"" "\\\\\"" KAVESSA_EXEC "${KAVESSA_EXEC}")
string(REPLACE "`" "\\\\`" KAVESSA_EXEC "${KAVESSA_EXEC}")
string(REPLACE "$" "\\\\$" KAVESSA_EXEC "${KAVESSA_EXEC}")
string(REPLACE "%" "%%" KAVESSA_EXEC "${KAVESSA_EXEC}")
if(DEFINED entry)
  configure_file("${entry_in}" "${entry}" @ONLY)
endif()
