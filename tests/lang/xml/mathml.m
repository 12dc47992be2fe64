% mathml and mathmlpoly: exact texts, options, errors and a result larger
% than the free data stack.
nl = char(10);
I = '<mi>&ImaginaryI;</mi>';
it = '<mo>&it;</mo>';
minus = '<mo>-</mo>';
plus = '<mo>+</mo>';
cases = {
  mathml(2.5), ['<math>' nl '<mn>2.5</mn>' nl '</math>'];
  mathml(1e10, false), '<msup><mn>10</mn><mn>10</mn></msup>';
  mathml(-1e10, false), '<mrow><mo>-</mo><msup><mn>10</mn><mn>10</mn></msup></mrow>';
  mathml(2.5e-7, false), '<mrow><mn>2.5</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mrow><mo>-</mo><mn>7</mn></mrow></msup></mrow>';
  mathml(-2.5e-7, false), '<mrow><mo>-</mo><mn>2.5</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mrow><mo>-</mo><mn>7</mn></mrow></msup></mrow>';
  mathml(1.5, false, Format='e'), '<mn>1.5000</mn>';
  mathml(1.5, false, Format='E', NPrec=1), '<mn>1.5</mn>';
  mathml(-1.234e-100, false, Format='e', NPrec=15), '<mrow><mo>-</mo><mn>1.234000000000000</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mrow><mo>-</mo><mn>100</mn></mrow></msup></mrow>';
  mathml(-3, false), '<mrow><mo>-</mo><mn>3</mn></mrow>';
  mathml(Inf, false), '<mn>&#x221E;</mn>';
  mathml(-Inf, false), '<mrow><mo>-</mo><mn>&#x221E;</mn></mrow>';
  mathml(NaN, false), '<mn>nan</mn>';
  mathml(3-4i, false), ['<mrow><mn>3</mn>' minus '<mn>4</mn>' it I '</mrow>'];
  mathml(1i, false), I;
  mathml(-1i, false), ['<mrow>' minus I '</mrow>'];
  mathml(2i, false), ['<mrow><mn>2</mn>' it I '</mrow>'];
  mathml(1+1i, false), ['<mrow><mn>1</mn>' plus I '</mrow>'];
  mathml(zeros(0, 0), false), ['<mrow>' nl ' <mo>[</mo>' nl ' <mo>]</mo>' nl ' </mrow>'];
  mathml(zeros(200, 3), false), ['<mrow>' nl ' <mo>[</mo>' nl ' <mtext>200x3 matrix</mtext>' nl ' <mo>]</mo>' nl '</mrow>'];
  mathml(eye(3), 2, false), ['<mrow>' nl ' <mo>[</mo>' nl ' <mtext>3x3 matrix</mtext>' nl ' <mo>]</mo>' nl '</mrow>'];
  mathml([1 2; 3 4], false), ['<mfenced open="[" close="]">' nl ' <mtable>' nl ...
      '  <mtr>' nl '   <mtd><mn>1</mn></mtd>' nl '   <mtd><mn>2</mn></mtd>' nl '  </mtr>' nl ...
      '  <mtr>' nl '   <mtd><mn>3</mn></mtd>' nl '   <mtd><mn>4</mn></mtd>' nl '  </mtr>' nl ...
      ' </mtable>' nl '</mfenced>'];
  mathmlpoly([1 -3 2], false), ['<mrow><msup><mi>x</mi><mn>2</mn></msup>' minus '<mn>3</mn>' it '<mi>x</mi>' plus '<mn>2</mn></mrow>'];
  mathmlpoly([1 -3 2]), ['<math>' nl '<mrow><msup><mi>x</mi><mn>2</mn></msup>' minus '<mn>3</mn>' it '<mi>x</mi>' plus '<mn>2</mn></mrow>' nl '</math>'];
  mathmlpoly([-1 0 0], false), ['<mrow>' minus '<msup><mi>x</mi><mn>2</mn></msup></mrow>'];
  mathmlpoly([2 -1 0], false), ['<mrow><mn>2</mn>' it '<msup><mi>x</mi><mn>2</mn></msup>' minus '<mi>x</mi></mrow>'];
  mathmlpoly([0 0 0], false), '<mn>0</mn>';
  mathmlpoly([], false), '<mn>0</mn>';
  mathmlpoly([1 1], [2 0.5], false), ['<mrow><msup><mi>x</mi><mn>2</mn></msup>' plus '<msup><mi>x</mi><mn>0.5</mn></msup></mrow>'];
  mathmlpoly([1.00001 0], false), '<mrow><mi>x</mi></mrow>';
  mathmlpoly([1 0], 'y', false), '<mrow><mi>y</mi></mrow>';
  mathmlpoly([3 1], 'y', [1 0], false), ['<mrow><mn>3</mn>' it '<mi>y</mi>' plus '<mn>1</mn></mrow>'];
  mathmlpoly([2 0], '<mi>&alpha;</mi>', false), ['<mrow><mn>2</mn>' it '<mi>&alpha;</mi></mrow>'];
  mathmlpoly([1+2i 3i 1-1i], false), ['<mrow><mrow><mo>(</mo><mrow><mn>1</mn>' plus '<mn>2</mn>' it I '</mrow><mo>)</mo></mrow>' ...
      it '<msup><mi>x</mi><mn>2</mn></msup>' plus '<mn>3</mn>' it I it '<mi>x</mi>' plus '<mn>1</mn>' minus I '</mrow>'];
  mathmlpoly([-2i 0], false), ['<mrow><mrow><mrow>' minus '<mn>2</mn></mrow>' it I '</mrow>' it '<mi>x</mi></mrow>']
};
for k = 1:size(cases, 1)
  assert(strcmp(cases{k, 1}, cases{k, 2}), sprintf('case %d: %s', k, cases{k, 1}))
end

% Errors.
check_error('mathml({1})', 'Wrong type');
check_error('mathml(struct(''a'', 1))', 'Wrong type');
check_error('mathml(1, Foo=2)', 'Unknown named argument');
check_error('mathml(1, Format=''ee'')', 'Wrong type');
check_error('mathml(1, 2, 3)', 'Too many input arguments');
check_error('mathmlpoly([1 2], [1 2 3])', 'Incompatible size');
check_error('mathmlpoly({1})', 'Wrong type');

% A text far larger than the free data stack comes back whole.
A = reshape(1:90000, 300, 300);
t = mathml(A, 300, false);
assert(numel(strfind(t, '<mtd>')) == 90000)
assert(strcmp(t(end-9:end), '</mfenced>'))
assert(~isempty(strfind(t, '<mtd><mn>90000</mn></mtd>')))
