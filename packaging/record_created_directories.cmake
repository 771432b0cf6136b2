# Run by cmake --install before the files are copied: adds to the build's record every directory
# that the installation is about to create (a destination or a parent of one that does not exist
# yet), so that the uninstall target removes these and leaves alone those that were there before.
# Expects QUORVANE_INSTALL_DIRECTORIES (relative to the prefix) and
# QUORVANE_CREATED_DIRECTORIES_RECORD.
set(created "")
if(EXISTS "${QUORVANE_CREATED_DIRECTORIES_RECORD}")
  file(STRINGS "${QUORVANE_CREATED_DIRECTORIES_RECORD}" created)
endif()
foreach(relative ${QUORVANE_INSTALL_DIRECTORIES})
  set(directory "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${relative}")
  cmake_path(NORMAL_PATH directory)
  string(REGEX REPLACE "/$" "" directory "${directory}")
  while(NOT IS_DIRECTORY "${directory}" AND NOT directory STREQUAL "")
    list(APPEND created "${directory}")
    cmake_path(GET directory PARENT_PATH directory)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES created)
list(JOIN created "\n" lines)
file(WRITE "${QUORVANE_CREATED_DIRECTORIES_RECORD}" "${lines}\n")
