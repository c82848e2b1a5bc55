# The update package signature check, with the fixture test key linked in.
kernova_add_test(test_update_signature
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateSignatureTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdateTestSigning.cpp
  LIBS kernova_update_key_test kernova_platform OpenSSL::Crypto)
