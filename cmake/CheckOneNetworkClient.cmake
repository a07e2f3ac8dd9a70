# Holds every request of the client to its one HTTP client (platform/HttpClient), which
# takes each body on a thread of its own and ends it at its cap: Qt's network classes are
# named nowhere else, so no second QNetworkAccessManager can read a body unbounded. Run as
#   cmake -DSRC_DIR=<src> -P CheckOneNetworkClient.cmake
# It reads every source below SRC_DIR and fails, naming the file and the line, for each
# line outside the client that names one of those classes.
cmake_minimum_required(VERSION 3.25)

if(NOT SRC_DIR)
  message(FATAL_ERROR "SRC_DIR is not set")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")

set(the_client "platform/HttpClient.h;platform/HttpClient.cpp")
set(network_classes "QNetworkAccessManager|QNetworkReply|QNetworkRequest|QNetworkAccessManagerFactory|QtNetwork/QNetwork")

pavo_source_files("${SRC_DIR}" sources)
set(failures 0)
foreach(rel IN LISTS sources)
  if(rel IN_LIST the_client)
    continue()
  endif()
  file(STRINGS "${SRC_DIR}/${rel}" lines REGEX "(${network_classes})")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    message(NOTICE "${rel}: \"${line}\" makes requests past the client's one HTTP client")
    math(EXPR failures "${failures} + 1")
  endforeach()
endforeach()
list(LENGTH sources nfiles)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} line(s) name Qt's network classes outside platform/HttpClient (${nfiles} files read)")
endif()
message(STATUS "one network client: ${nfiles} files read")
