# The README shows the example program verbatim: -DREADME=<README.md> -DEXAMPLE=<source>.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "```cpp\n${example}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no ```cpp block equal to ${EXAMPLE}")
endif()
