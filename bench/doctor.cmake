kernova_add_bench(doctor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DoctorBench.cpp ${CMAKE_CURRENT_LIST_DIR}/DoctorScanBench.cpp
  LIBS kernova_doctor kernova_db nlohmann_json::nlohmann_json PkgConfig::FREETYPE Threads::Threads)
