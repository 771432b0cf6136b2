# Removes what cmake --install installed from a build: every file in its install manifest, then
# the directories that installation created (recorded by record_created_directories.cmake),
# deepest first, as long as nothing else has been put into them.
#
#   cmake -DMANIFEST=<build>/install_manifest.txt -DRECORD=<build>/install_directories.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run cmake --install first)")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file ${files})
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

set(directories "")
if(EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" directories)
endif()
# A directory sorts after its parent, so the reverse order empties children first.
list(SORT directories ORDER DESCENDING)
foreach(directory ${directories})
  if(IS_DIRECTORY "${directory}")
    file(GLOB entries LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
    if(entries)
      message(STATUS "Keeping ${directory}: it holds files that were not installed from here")
    else()
      message(STATUS "Removing ${directory}")
      file(REMOVE_RECURSE "${directory}")
    endif()
  endif()
endforeach()
file(REMOVE "${MANIFEST}" "${RECORD}")
