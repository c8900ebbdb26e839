# The editor page's channel script comes from the web channel library's resources.
target_link_libraries(standinroutes PUBLIC Qt5::WebChannel)
