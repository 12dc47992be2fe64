% Library sources that declare a character set are converted to UTF-8.
assert(isequal(double(latin1_text()), [99 97 102 233 32 8364 32 197]));
assert(isequal(double(macroman_text()), [196 8364 233]));
