# The WebAssembly build as a step of the native one: emscripten configures
# and builds the tree again in wasm/ of this build (only the core and
# src/wasm), and the npm package lands in wasm/src/wasm/npm. Debian's
# emscripten finds the JavaScript modules its tools need in Debian's
# folder of them.
# The nested build runs its own jobs: the outer make's job slots do not
# reach it.
find_program(EMCMAKE emcmake REQUIRED)
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(SQLTABLES_NPM_DIR ${PROJECT_BINARY_DIR}/wasm/src/wasm/npm)
set(SQLTABLES_WEB_DIR ${PROJECT_BINARY_DIR}/wasm/src/wasm/web)
set(wasm_env ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    NODE_PATH=/usr/share/nodejs)
add_custom_target(sqltables_wasm_build ALL
  COMMAND ${wasm_env} ${EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}
          -B ${PROJECT_BINARY_DIR}/wasm -DCMAKE_BUILD_TYPE=Release
  COMMAND ${wasm_env} ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR}/wasm --parallel ${jobs}
  COMMENT "Building the WebAssembly module and the npm package (emscripten)"
  VERBATIM)
