# The walk through the installer's windows after its start-up checks, sourced
# by tools/demo.sh (which provides `drive`, `shot` and $installer).
sleep 2
shot after-start-up
