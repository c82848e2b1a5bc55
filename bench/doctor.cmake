kernova_add_bench(doctor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DoctorBench.cpp
  LIBS kernova_doctor nlohmann_json::nlohmann_json PkgConfig::FREETYPE Threads::Threads)
