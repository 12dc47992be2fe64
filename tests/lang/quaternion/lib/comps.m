function c = comps(q)
  % The components of a 1-by-n array as a 4-by-n matrix.
  d = double(q);
  if numel(q) == 1
    c = d;
  else
    c = reshape(permute(d, [3 2 1]), 4, numel(q));
  end
