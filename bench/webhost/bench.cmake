# The benchmarks talk to the server as a browser would, with the tests' HTTP client.
target_sources(bench_webhost PRIVATE "${PROJECT_SOURCE_DIR}/tests/webhost/support/HttpTestClient.cpp")
# The polled-documents benchmark builds its show with the show tests' manager rig.
target_sources(bench_webhost PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/TempFolder.cpp")
