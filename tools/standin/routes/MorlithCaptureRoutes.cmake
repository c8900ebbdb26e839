# The editor-image stand-in reads the uploaded picture's size.
target_link_libraries(standinroutes PUBLIC Qt5::Gui)
