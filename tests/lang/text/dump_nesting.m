% Every dump reads back, or dumpvar refuses it: struct arrays open three
% brackets a level, cells two, and the leaf may open its own.
leaves = {1, [1 2; 3 4], 'ab', ['ab'; 'cd'], int8([1 2]), 1 + 2i, zeros(1, 9), ...
          reshape(1:8, 2, 2, 2), {}, true};
wraps = {@(v) cell2struct({v}, {'g'}, 1), @(v) {v; 2}, @(v) {v}, @(v) struct('f', v)};
for w = 1:numel(wraps)
  for k = 1:numel(leaves)
    x = leaves{k};
    refused = false;
    for level = 1:31
      x = wraps{w}(x);
      try
        t = dumpvar(x);
      catch e
        assert(strcmp(e.identifier, 'OZM:objTooLarge'), e.identifier)
        refused = true;
        break
      end
      assert(isequal(eval(t), x), sprintf('wrap %d leaf %d level %d', w, k, level))
    end
    assert(refused)
  end
end
