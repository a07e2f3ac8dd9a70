# What of the tree is the tour's code and what the picture generator's: neither is the
# product, and the client neither includes nor links either (CheckIncludeLayers.cmake,
# CheckProductLinks.cmake). Both stand beside the screens they work, by their names:
#   tour      tools/pavo-tour (steps/ included) and each feature's <Feature>TourSteps.h|.cpp
#   pictures  tools/paint-images and each feature's <Feature>Pictures.h|.cpp
# pavo_code_part(<path relative to the project root> <out>) sets <out> to "tour", "pictures"
# or "" (the product, or anything else of the tree).
function(pavo_code_part path out)
  if(path MATCHES "^tools/pavo-tour/" OR path MATCHES "^src/(.*/)?[^/]*TourSteps\\.(h|cpp)$")
    set(${out} tour PARENT_SCOPE)
  elseif(path MATCHES "^tools/paint-images/" OR path MATCHES "^src/(.*/)?[^/]*Pictures\\.(h|cpp)$")
    set(${out} pictures PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
