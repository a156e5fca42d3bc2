# Copies the player's scripts, WebAssembly modules and licences from the npm package FROM to the folder TO.
file(GLOB files "${FROM}/*.js" "${FROM}/*.wasm" "${FROM}/LICENSE*")
if(NOT files)
  message(FATAL_ERROR "no player files in ${FROM}")
endif()
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
file(COPY ${files} DESTINATION "${TO}")
