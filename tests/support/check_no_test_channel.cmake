# Fails when BINARY carries the end-to-end driver's control channel (it reads
# the variable that names the channel's socket); with -DEXPECT=1, when it
# does not.
file(STRINGS ${BINARY} hits REGEX "TAVELUNE_TEST_CONTROL" LIMIT_COUNT 1)
if(EXPECT AND NOT hits)
  message(FATAL_ERROR "${BINARY} has no control channel")
elseif(NOT EXPECT AND hits)
  message(FATAL_ERROR "${BINARY} carries the test control channel")
endif()
message(STATUS "${BINARY}: checked")
