% latex2mathml works in the free data stack. A formula too large for it
% fails as the converter says, without growth; a parameter longer than the
% room left grows the block and the call runs again as it was.
big = repmat('x+', 1, 1000000);
id = error_of(@() latex2mathml(big));
assert(strcmp(id, 'tex:convert') || strcmp(id, 'tex:output'), id)
try
  latex2mathml(big);
catch e
  assert(strcmp(e.message, 'Stack overflow'), e.message)
end

p = repmat('<mi>y</mi>', 1, 200000);
s = latex2mathml('a+#1', p, displaymath=false);
assert(numel(s) == numel(p) + numel('<mrow><mi>a</mi><mo>+</mo></mrow>'))
assert(strcmp(s(1:26), '<mrow><mi>a</mi><mo>+</mo>'))
assert(strcmp(s(end-16:end), '<mi>y</mi></mrow>'))
