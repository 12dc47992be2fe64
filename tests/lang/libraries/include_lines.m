% An error in a library, after an include, is reported at its own line.
use located
assert(first_of_located(2) == 2)
fails_after_include(1);
