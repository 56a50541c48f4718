# The tree synchronisation benchmarks run against the Core simulator in-process.
target_link_libraries(bench_corelink PRIVATE selvane_coresim)
