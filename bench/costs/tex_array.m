% latex2mathml of an array of 10^4 and 4 * 10^4 rows of two cells: lines
% "time rows seconds" and "check rows <mtr> count". The converter works in
% the free data stack, which a large zeros array made and cleared first
% leaves large enough (it does not grow the block for the formula).
x = zeros(1, 4e6);
clear x
for n = [1e4 4e4]
  s = ['\\begin{array}{cc}' repmat('a_k & b^2 \\\\ ', 1, n) '\\end{array}'];
  tic;
  m = latex2mathml(s);
  t = toc;
  fprintf('time %d %.6f\n', n, t);
  fprintf('check %d %d\n', n, numel(strfind(m, '<mtr>')));
end
