add_executable(bench_charts ${CMAKE_CURRENT_LIST_DIR}/bench_charts.cpp)
target_link_libraries(bench_charts PRIVATE devuduv)
target_compile_definitions(bench_charts PRIVATE TUNORA_CHART_PAGE="${PROJECT_SOURCE_DIR}/tests/data/devuduv/chart_page.html")
