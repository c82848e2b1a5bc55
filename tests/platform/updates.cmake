# The update package signature check, with the fixture test key linked in.
kernova_add_test(test_update_signature
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateSignatureTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdateTestSigning.cpp
  LIBS kernova_update_key_test kernova_platform OpenSSL::Crypto)

# The release key library as a build without KERNOVA_UPDATE_PUBLIC_KEY makes it.
if(NOT KERNOVA_UPDATE_PUBLIC_KEY)
  kernova_add_test(test_update_signature_nokey
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateNoKeyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdateTestSigning.cpp
    LIBS kernova_platform_signature OpenSSL::Crypto)
endif()
