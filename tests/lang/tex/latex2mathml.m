% latex2mathml: TeX text to MathML text, display or inline, with parameters.
use bare

assert(strcmp(latex2mathml('x^2'), '<msup><mi>x</mi><mn>2</mn></msup>'))
assert(strcmp(latex2mathml('\\lim_x', displaymath=false), ...
              '<msub><mrow><mi>lim</mi><mo>&af;</mo></mrow><mi>x</mi></msub>'))
assert(strcmp(latex2mathml('\\lim_x'), ...
              '<munder><mrow><mi>lim</mi><mo>&af;</mo></mrow><mi>x</mi></munder>'))
assert(strcmp(latex2mathml('\\lim_x', displaymath=true), latex2mathml('\\lim_x')))
assert(strcmp(latex2mathml('\\hbox{A & B}'), '<mtext>A &amp; B</mtext>'))

% Implicit multiplication binds tighter than a sum; \sqrt takes an index.
assert(strcmp(latex2mathml('a+bc'), ...
              '<mrow><mi>a</mi><mo>+</mo><mrow><mi>b</mi><mo>&it;</mo><mi>c</mi></mrow></mrow>'))
assert(strcmp(latex2mathml('\\sqrt[3]{x}'), '<mroot><mi>x</mi><mn>3</mn></mroot>'))

% Parameters are MathML fragments, inserted as they are.
assert(strcmp(latex2mathml('#1', '<mi>y</mi>'), '<mi>y</mi>'))
assert(strcmp(latex2mathml('#2+#1', 'a', 'b', displaymath=false), ...
              '<mrow>b<mo>+</mo>a</mrow>'))
assert(strcmp(error_of(@() latex2mathml('#2', '<mi>y</mi>')), 'tex:param'))
assert(strcmp(error_of(@() latex2mathml('#0', '<mi>y</mi>')), 'tex:param'))
check_error('latex2mathml(''#1'')', 'TeX parameter out of range');

% An astral character comes back as its surrogate pair.
s = latex2mathml(char([55349 56320]));
assert(isequal(double(s), [double('<mi>') 55349 56320 double('</mi>')]))

% Arguments: strings only, and no other named argument.
check_error('latex2mathml(''x'', 3)', 'Wrong type');
check_error('latex2mathml(''x'', {''y''})', 'Wrong type');
check_error('latex2mathml(3)', 'Wrong type');
check_error('latex2mathml(''x'', foo=1)', 'Unknown named argument');
check_error('latex2mathml(''x'', displaymath=[1 2])', 'Wrong type');
% An object is left to its class's methods (47), and Bare has none.
assert(strcmp(error_of(@() latex2mathml(Bare(1))), 'OZM:undefFun'))

% Conversion errors carry the converter's message.
try
  latex2mathml('\\foo');
  assert(false)
catch e
  assert(strcmp(e.identifier, 'tex:convert'))
  assert(strcmp(e.message, 'Unknown control sequence'))
end
check_error('latex2mathml(''x^2^3'')', 'Multiple superscripts');

% Failed calls leave the values below them and nothing behind.
for k = 1:20
  keep = {k, 'below'};
  try
    c = {keep, latex2mathml('\\frac{')};
  catch
  end
  assert(isequal(keep, {k, 'below'}))
end
