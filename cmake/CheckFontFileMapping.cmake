# Fails the build when program code maps a font file or lets a library open
# one by path (and map it): a file that shrinks while mapped kills the process
# with SIGBUS. Fonts are read through fontfile/ (LoadedFontFile, FontFileStream,
# openFreeTypeFace) and render/ApplicationFontFile. Benchmarks, tests and tools
# may time or use the libraries' own openers. Run as
#   cmake -DSOURCE_DIR=<repository> -P CheckFontFileMapping.cmake
set(folders platform fontfile db matcher catalog activation library render google analysis doctor connectors
            settings backup print app updater)
set(patterns
  "FT_New_Face[ \t]*\\("
  "FT_OPEN_PATHNAME"
  "addApplicationFont[ \t]*\\("
  "QFile::map"
  "\\.map[ \t]*\\([ \t]*0[ \t]*,"
  "hb_blob_create_from_file"
  "hb_face_create_from_file")
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "FT_New_Face|FT_OPEN_PATHNAME|addApplicationFont|map|_from_file")
    foreach(line IN LISTS lines)
      set(hit FALSE)
      foreach(pattern IN LISTS patterns)
        if(line MATCHES "${pattern}")
          set(hit TRUE)
        endif()
      endforeach()
      # Anonymous memory is no file.
      if(line MATCHES "mmap[ \t]*\\(" AND NOT line MATCHES "MAP_ANONYMOUS")
        set(hit TRUE)
      endif()
      if(hit)
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
        string(APPEND found "  ${relative}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Font files must be read, never mapped or opened by path in FreeType or Qt:\n${found}")
endif()
