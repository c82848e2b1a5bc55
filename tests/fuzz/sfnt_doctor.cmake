# The font doctor's diagnosis and in-memory repair over hostile bytes. Kept
# beside fuzz.cmake so that kernova_add_fuzz is defined when it is read.
kernova_add_fuzz(doctor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_doctor.cpp ${CMAKE_CURRENT_LIST_DIR}/NullLogger.cpp
          ${PROJECT_SOURCE_DIR}/doctor/FontDoctorImage.cpp
  LIBS kernova_fontfile kernova_platform PkgConfig::FREETYPE
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/sfnt-seeds ${CMAKE_CURRENT_LIST_DIR}/doctor-seeds)
target_link_libraries(replay_doctor PRIVATE PkgConfig::FREETYPE)
