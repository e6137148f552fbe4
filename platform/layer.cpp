// Every layer library compiles this file, so a layer is a valid library even while it is empty.
