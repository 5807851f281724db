# Test step: the checked-in API reference must be what the player writes from its bindings now.
# Run with -DQUORBEL=<player> -DREFERENCE=<docs/api-reference.md> -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${QUORBEL} --api-annotations ${OUT}/api.lua --api-reference ${OUT}/api-reference.md
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quorbel --api-annotations failed (${rc}): ${out}${err}")
endif()
file(READ ${OUT}/api-reference.md fresh)
if(EXISTS ${REFERENCE})
  file(READ ${REFERENCE} stored)
else()
  set(stored "")
endif()
if(NOT fresh STREQUAL stored)
  message(FATAL_ERROR "docs/api-reference.md is out of date with the script bindings: run `make api-docs` "
                      "(or: build/release/bin/quorbel --api-annotations /tmp/api.lua --api-reference docs/api-reference.md) "
                      "and commit the result. Fresh copy: ${OUT}/api-reference.md")
endif()
