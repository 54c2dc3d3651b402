# Makes the game's icon: icon.svg with the game's gold star laid in.
#   cmake -DFRAME=icon.svg -DSTAR=Star-Active.svg -DOUT=kavessa-trivia.svg -P make-icon.cmake
# The star's own <svg> element becomes a nested one placed in the frame, so
# the result is one self-contained SVG.
file(READ "${FRAME}" frame)
file(READ "${STAR}" star)
string(REGEX REPLACE "<\\?xml[^>]*>" "" star "${star}")
string(REGEX REPLACE "<svg[^>]*>" "<svg x=\"30\" y=\"30\" width=\"196\" height=\"196\" viewBox=\"0 0 400 400\">" star "${star}")
string(FIND "${frame}" "<!-- star -->" at)
if(at LESS 0)
  message(FATAL_ERROR "make-icon: ${FRAME} has no <!-- star --> marker")
endif()
string(REPLACE "<!-- star -->" "${star}" icon "${frame}")
file(WRITE "${OUT}" "${icon}")
