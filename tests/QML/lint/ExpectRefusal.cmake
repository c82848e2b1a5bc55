# Lints FILE with the views' own checks and fails unless the linter refuses
# it and its report says EXPECT.
execute_process(
  COMMAND ${QMLLINT} ${LINT_ARGS} -I ${IMPORTS} ${FILE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
if(status EQUAL 0)
  message(FATAL_ERROR "the linter accepted ${FILE}")
endif()
string(FIND "${out}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the linter's report does not say: ${EXPECT}")
endif()
