x = 1;
use no_such_library
