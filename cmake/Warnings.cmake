# Warnings are on for our own targets only (third-party headers are included as SYSTEM).
add_library(qb_warnings INTERFACE)
target_compile_options(qb_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-unused-parameter>)
# Every qb_* target links this; keep it as the one place warning flags live.
